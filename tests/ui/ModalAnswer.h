// Answers a modal dialog that a window opens while the test waits in the
// dialog's own event loop.
#pragma once

#include <QApplication>
#include <QObject>
#include <QTimer>
#include <functional>

namespace vorlan::test {

// Runs `answer` on the first modal dialog of type T that stands open while
// this lives; `answer` looks at it and closes it (accept, reject, a button).
template <typename T>
class ModalAnswer : public QObject {
  public:
    explicit ModalAnswer(std::function<void(T&)> answer) : answer_(std::move(answer)) {
        connect(&poll_, &QTimer::timeout, this, [this] {
            auto* dialog = qobject_cast<T*>(QApplication::activeModalWidget());
            if (dialog == nullptr || !dialog->isVisible()) {
                return;
            }
            poll_.stop();
            answered_ = true;
            answer_(*dialog);
        });
        poll_.start(20);
    }
    bool Answered() const { return answered_; }

  private:
    std::function<void(T&)> answer_;
    QTimer poll_;
    bool answered_ = false;
};

}  // namespace vorlan::test
