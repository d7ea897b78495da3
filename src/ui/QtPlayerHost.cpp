#include "ui/QtPlayerHost.h"

#include <QCoreApplication>
#include <QDateTime>
#include <QDesktopServices>
#include <QMessageBox>
#include <QUrl>
#include <chrono>
#include <thread>

#include "ui/QtText.h"

namespace vorlan {

const char* ControlRoleName(Control control) {
    switch (control) {
        case Control::TimeOffsetBox:
            return "timeOffsetBox";
        case Control::RepeatCountBox:
            return "repeatCountBox";
        case Control::NotebookBox:
            return "notebookBox";
        case Control::PlaylistBox:
            return "playlistBox";
        case Control::SpeedCheck:
            return "speedCheck";
        case Control::SpeedBox:
            return "speedBox";
        case Control::SpeedButton:
            return "speedButton";
    }
    return "";
}

QtPlayerHost::QtPlayerHost(QWidget& window, BalloonTip& tip) : window_(window), tip_(tip) {}

void QtPlayerHost::ShowBalloonTip(std::string_view text, Control control, int dx, int dy) {
    const QWidget* widget = window_.findChild<QWidget*>(QLatin1String(ControlRoleName(control)));
    const QPoint place = widget != nullptr ? widget->pos() : QPoint();
    tip_.ShowAt(ToDisplayText(text), window_.mapToGlobal(QPoint(0, 0)) + place + QPoint(dx, dy));
}

void QtPlayerHost::PumpDelay(int ms) {
    QCoreApplication::processEvents();
    std::this_thread::sleep_for(std::chrono::milliseconds(ms));
    QCoreApplication::processEvents();
}

void QtPlayerHost::ProcessEvents() {
    QCoreApplication::processEvents();
}

void QtPlayerHost::OpenFolder(const std::string& path) {
    QDesktopServices::openUrl(QUrl::fromLocalFile(ToQString(path)));
}

LocalDateTime QtPlayerHost::Now() {
    const QDateTime now = QDateTime::currentDateTime();
    return {now.date().year(), now.date().month(), now.date().day(), now.time().hour(),
            now.time().minute()};
}

bool QtPlayerHost::AskYesNo(std::string_view text, std::string_view title, QuestionIcon icon) {
    QMessageBox box(
        icon == QuestionIcon::Information ? QMessageBox::Information : QMessageBox::Question,
        title.empty() ? window_.windowTitle() : ToDisplayText(title), ToDisplayText(text),
        QMessageBox::Yes | QMessageBox::No, &window_);
    box.setDefaultButton(QMessageBox::No);
    return box.exec() == QMessageBox::Yes;
}

}  // namespace vorlan
