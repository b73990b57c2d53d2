#pragma once
// The Keep Priorities dialog: the rules that pick the copy of each group that stays, in an
// order people change and each switched on or off, with any number of path texts to prefer or
// avoid. Like the Scan Options dialog, it never touches the settings: its owner loads it,
// and takes the list back after OK.
#include <QDialog>
#include <memory>

#include "results/KeepPriorities.h"

namespace Ui {
class TKeepPrioritiesDlg;
}

class TKeepPrioritiesDlg : public QDialog {
    Q_OBJECT

public:
    explicit TKeepPrioritiesDlg(QWidget* parent = nullptr);
    ~TKeepPrioritiesDlg() override;

    // Every rule but the path, each once: a rule missing from `priorities` is added switched
    // off at the end, and so is one after a path rule that is on, as it never decides.
    void LoadFrom(const vz::KeepPriorities& priorities);
    // In the list's order, switched-off rules included.
    vz::KeepPriorities Priorities() const;

    void MoveUpButtonClick();
    void MoveDownButtonClick();
    // Add above the selected rule one with the path text typed; an empty text, or one with a
    // line break or a NUL, is refused through Refused.
    void AddPreferButtonClick();
    void AddAvoidButtonClick();
    void RemoveButtonClick();
    void DefaultButtonClick();
    // A path text rule selected puts its text in the field, to add another like it.
    void PriorityListSelect();

    // OK keeps the dialog open while a path text rule's text would be refused, and says why
    // through Refused; the dialog's owner tells the user.
    void accept() override;

signals:
    void Refused(const QString& problem);

protected:
    // Enter in the path text field would press OK and drop the text not yet added.
    bool eventFilter(QObject* watched, QEvent* event) override;

private:
    void AddTextRule(vz::PriorityRule rule);
    void MoveCurrentRow(int by);
    void ShowButtonsEnabled();

    std::unique_ptr<Ui::TKeepPrioritiesDlg> ui;
};
