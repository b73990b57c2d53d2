#pragma once
// How far a removal or a replacement of checked files got, in a box with Cancel that comes up
// only once the work has lasted long enough to be noticed. Cancel takes effect between groups of
// copies, so no group is left half checked and half gone by it. The work runs off the window's
// thread, so the box never runs the event loop itself.
#include <QElapsedTimer>
#include <QProgressBar>
#include <QProgressDialog>
#include <chrono>
#include <functional>

#include "removal/CopyAct.h"

namespace vz {

class RemovalProgress {
public:
    RemovalProgress(QWidget* owner, CopyAct act, int files, std::chrono::milliseconds delay);

    // `files` in all were dealt with, removed or not; lets the box come up once it is time.
    void ShowDone(int files);
    // Called on the window thread when Cancel is pressed.
    void OnCancel(std::function<void()> cancel);
    bool Cancelled() const { return dialog_.wasCanceled(); }
    // Checked files not dealt with because of Cancel.
    int Left() const { return total_ - done_; }

private:
    RemovalProgress(QWidget* owner, const QString& label, int files,
                    std::chrono::milliseconds delay);

    QProgressDialog dialog_;
    QProgressBar* bar_;  // set directly: the dialog's own setValue would run the event loop
    QElapsedTimer clock_;
    std::chrono::milliseconds delay_;
    int total_, done_ = 0;
};

// Repainting of the list stays off while files go, and comes back however that ends.
class RepaintSuspended {
public:
    explicit RepaintSuspended(QWidget& widget) : widget_(widget) {
        widget_.setUpdatesEnabled(false);
    }
    ~RepaintSuspended() { widget_.setUpdatesEnabled(true); }
    RepaintSuspended(const RepaintSuspended&) = delete;
    RepaintSuspended& operator=(const RepaintSuspended&) = delete;

private:
    QWidget& widget_;
};

}  // namespace vz
