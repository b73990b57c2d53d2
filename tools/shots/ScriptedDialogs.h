#pragma once
// Answers for the window's questions when a tool drives it without a user: the folder browser
// returns the queued folders in turn, a deletion is answered with `removalAnswer` (No unless
// told), an export is declined, dialogs are cancelled, and failures go to stderr.
#include <QDialog>
#include <QStringList>
#include <cstdio>

#include "ui/UserDialogs.h"

class ScriptedDialogs final : public vz::UserDialogs {
public:
    QStringList folders;
    vz::ConfirmAnswer removalAnswer = vz::ConfirmAnswer::No;
    using vz::UserDialogs::Confirm;
    void Information(QWidget*, const QString&) override {}
    vz::ConfirmAnswer Confirm(QWidget*, const QString&) override { return removalAnswer; }
    void Error(QWidget*, const QString&, const QString& text) override {
        std::fprintf(stderr, "failure: %s\n", qPrintable(text));
    }
    bool BrowseForFolder(QWidget*, const QString&, QString& folder) override {
        if (folders.isEmpty()) return false;
        folder = folders.takeFirst();
        return true;
    }
    bool SaveFileName(QWidget*, const QString&, QString&) override { return false; }
    QStringList catalogues;  // each catalogue dialog returns the next
    bool ChooseCatalogue(QWidget*, const QString&, bool, QString& path) override {
        if (catalogues.isEmpty()) return false;
        path = catalogues.takeFirst();
        return true;
    }
    int ShowModal(QDialog&) override { return 0; }
};
