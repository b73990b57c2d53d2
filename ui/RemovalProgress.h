#pragma once
// How far a removal or a replacement of checked files got, in a box with Cancel that comes up
// only once the work has lasted long enough to be noticed. Cancel takes effect between groups of
// copies, so no group is left half checked and half gone by it.
#include <QElapsedTimer>
#include <QProgressDialog>
#include <chrono>

#include "removal/CopyAct.h"

namespace vz {

class RemovalProgress {
public:
    RemovalProgress(QWidget* owner, CopyAct act, int files, std::chrono::milliseconds delay);

    // `files` more were dealt with, removed or not; lets the box come up and Cancel be pressed.
    void Advance(int files);
    bool Cancelled() const { return dialog_.wasCanceled(); }
    // Checked files not dealt with because of Cancel.
    int Left() const { return total_ - done_; }

private:
    RemovalProgress(QWidget* owner, const QString& label, int files,
                    std::chrono::milliseconds delay);

    QProgressDialog dialog_;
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
