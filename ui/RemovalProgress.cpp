/*
 * Shows the progress of a removal in a dialog that stays hidden at first. The clock starts with
 * the object, and each ShowDone compares it with the delay, so the box can come up only when a
 * group is reported. With a delay of 500 ms, a report at 400 ms leaves it hidden and one at 600 ms
 * shows it.
 */
#include "ui/RemovalProgress.h"

#include <limits>

#include "ui/ScanStatus.h"
#include "ui/VevizodavApplication.h"

namespace vz {

namespace {

QString ActLabel(CopyAct act, int files) {
    const QString counted = Counted(files, "checked file", "checked files");
    switch (act) {
        case CopyAct::Remove:
            return QStringLiteral("Deleting %1...").arg(counted);
        case CopyAct::Trash:
            return QStringLiteral("Moving %1 to the trash...").arg(counted);
        case CopyAct::HardLink:
            return QStringLiteral("Replacing %1 with %2...")
                .arg(counted, QStringLiteral("hard links"));
        // Leaves the switch so that the return below serves clones and every path returns a label.
        case CopyAct::Reflink:
            break;
    }
    return QStringLiteral("Replacing %1 with %2...").arg(counted, QStringLiteral("clones"));
}

}  // namespace

RemovalProgress::RemovalProgress(QWidget* owner, CopyAct act, int files,
                                 std::chrono::milliseconds delay)
    : RemovalProgress(owner, ActLabel(act, files), files, delay) {}

RemovalProgress::RemovalProgress(QWidget* owner, const QString& label, int files,
                                 std::chrono::milliseconds delay)
    : dialog_(owner), bar_(new QProgressBar(&dialog_)), delay_(delay), total_(files) {
    dialog_.setObjectName(QStringLiteral("RemovalProgressDialog"));
    dialog_.setWindowTitle(ApplicationTitle);
    dialog_.setLabelText(label);
    dialog_.setWindowModality(Qt::WindowModal);
    // Without these two, Qt would reset and hide the box when its value reaches the maximum.
    dialog_.setAutoReset(false);
    dialog_.setAutoClose(false);
    dialog_.setBar(bar_);
    // It comes up by the removal's own clock, not by Qt's guess of the time left.
    dialog_.setMinimumDuration(std::numeric_limits<int>::max());
    dialog_.setRange(0, files);
    dialog_.setValue(0);
    clock_.start();
}

void RemovalProgress::ShowDone(int files) {
    done_ = files;
    // Qt hides the box on Cancel; without the Cancelled test the next report would bring it back.
    if (dialog_.isHidden() && !Cancelled() && clock_.elapsed() >= delay_.count()) dialog_.show();
    bar_->setValue(done_);
}

void RemovalProgress::OnCancel(std::function<void()> cancel) {
    // The dialog is also the connection's context, so the callback is disconnected when the dialog
    // goes.
    QObject::connect(&dialog_, &QProgressDialog::canceled, &dialog_, std::move(cancel));
}

}  // namespace vz
