#pragma once
// The commands of a pop-up menu, those of its sub-menus included: a list's shortcuts must reach
// every one of them, not only the menu's first level.
#include <QAction>
#include <QList>
#include <QMenu>

namespace vz {

inline QList<QAction*> MenuCommands(const QMenu* menu) {
    QList<QAction*> commands;
    for (QAction* action : menu->actions()) {
        if (action->isSeparator()) continue;
        if (action->menu() != nullptr)
            commands += MenuCommands(action->menu());
        else
            commands.push_back(action);
    }
    return commands;
}

}  // namespace vz
