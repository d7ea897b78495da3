// The window's services to the Player: balloon tips placed against the main
// window's controls, waiting with the window kept alive, the file manager,
// the local clock and questions to the learner.
#pragma once

#include <QWidget>

#include "core/engine/PlayerServices.h"
#include "ui/BalloonTip.h"

namespace vorlan {

// The object name of a control's widget: its role name.
const char* ControlRoleName(Control control);

class QtPlayerHost : public PlayerHost {
  public:
    // `window` holds the controls, found by their role names; `tip` shows the
    // balloon tips.
    QtPlayerHost(QWidget& window, BalloonTip& tip);

    // Shows the tip at the window's client origin + the control's place + (dx, dy).
    void ShowBalloonTip(std::string_view text, Control control, int dx, int dy) override;
    void PumpDelay(int ms) override;
    void ProcessEvents() override;
    void OpenFolder(const std::string& path) override;
    LocalDateTime Now() override;
    // A Yes/No message box over the window, titled `title` or else with the
    // window's title; No is the default button, so that a stray Enter keeps
    // the program open and the files in place.
    bool AskYesNo(std::string_view text, std::string_view title = {},
                  QuestionIcon icon = QuestionIcon::Question) override;

  private:
    QWidget& window_;
    BalloonTip& tip_;
};

}  // namespace vorlan
