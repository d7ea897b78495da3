/*
 * Carries out for the Player what needs Qt's dialogs, timers and desktop services, turning UTF-8
 * text into QString and back on the way. The dialogs hold the caller until the learner answers,
 * while an event loop of their own keeps the window alive. Line searches and card exports are only
 * started here: true says that they were handed over, not how they ended. Controls are looked up
 * by object name at each use, so a control renamed in the window is no longer found.
 */
#include "ui/QtPlayerHost.h"

#include <QDateTime>
#include <QDesktopServices>
#include <QDir>
#include <QFile>
#include <QFileDialog>
#include <QFileInfo>
#include <QFontDialog>
#include <QMessageBox>
#include <QTimer>
#include <QUrl>
#include <cstdio>
#include <string>

#include "core/text/FileIO.h"
#include "platform/DataFolder.h"
#include "ui/ColourPicker.h"
#include "ui/QtText.h"
#include "ui/TipPlacement.h"

namespace vorlan {

QtPlayerHost::QtPlayerHost(QWidget& window, BalloonTip& tip, PauseLineScanner& scanner)
    : window_(window), tip_(tip), scanner_(scanner) {}

void QtPlayerHost::ShowTip(Tip tip, std::string_view text) {
    const TipPlacement placement = PlacementOf(tip);
    const QWidget* widget = window_.findChild<QWidget*>(QString::fromLatin1(
        placement.control.data(), static_cast<qsizetype>(placement.control.size())));
    // When no control has the name, the offset alone places the tip, counted from (0, 0).
    const QPoint place = widget != nullptr ? widget->pos() : QPoint();
    tip_.ShowAt(ToDisplayText(text), place + QPoint(placement.dx, placement.dy));
}

void QtPlayerHost::RunLater(int delayMs, std::function<void()> then) {
    // The window is the timer's context, so a call still waiting when the window is destroyed is
    // dropped. The runner is looked up when the time is up, so one set after this call still
    // counts.
    QTimer::singleShot(delayMs, &window_, [this, then = std::move(then)] {
        if (runLater_) {
            runLater_(then);
        } else {
            then();
        }
    });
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
    // Questions can nest, since exec runs an event loop in which another may be asked. The outer
    // box is kept on the stack and put back afterwards, so that openQuestion_ points at the
    // innermost open box and never at one already destroyed.
    QMessageBox* const outer = openQuestion_;
    openQuestion_ = &box;
    const bool yes = box.exec() == QMessageBox::Yes;
    openQuestion_ = outer;
    return yes;
}

void QtPlayerHost::DismissQuestion() {
    if (openQuestion_ != nullptr) {
        // Ends the exec call in AskYesNo, which then returns false. With nested questions only the
        // innermost is answered.
        openQuestion_->done(QMessageBox::No);
    }
}

std::optional<FontSpec> QtPlayerHost::ChooseFont(DisplayTarget target, const FontSpec& current) {
    bool confirmed = false;
    const QFont chosen = QFontDialog::getFont(
        &confirmed, ToQFont(current), &window_,
        target == DisplayTarget::Box ? QStringLiteral("字体设置1") : QStringLiteral("字体设置2"),
        QFontDialog::DontUseNativeDialog);
    // The returned font alone cannot show a cancelled dialog, because Qt then hands back the
    // initial font.
    if (!confirmed) {
        return std::nullopt;
    }
    return FromQFont(chosen);
}

void QtPlayerHost::OfferColour(DisplayTarget target, std::uint32_t current) {
    auto* picker = window_.findChild<ColourPicker*>(target == DisplayTarget::Box
                                                        ? QStringLiteral("boxColourPicker")
                                                        : QStringLiteral("tableColourPicker"));
    if (picker != nullptr) {
        picker->Offer(ToQColor(current));
    }
}

void QtPlayerHost::PrepareDataFolder(const std::string& dataDir) {
    CreateWorkingFolders(dataDir);
}

void QtPlayerHost::ShowStartUpNotes(std::string_view notes) {
    // Said on the terminal too, for a learner who started the player there.
    std::string lines(notes);
    // Each line gets the prefix: "a\r\nb" prints as "vorlan: a" and "vorlan: b". The inserted text
    // holds no CR LF, so the search moves on and ends.
    for (std::size_t at = lines.find("\r\n"); at != std::string::npos;
         at = lines.find("\r\n", at)) {
        lines.replace(at, 2, "\nvorlan: ");
    }
    std::fprintf(stderr, "vorlan: %s\n", lines.c_str());
    // The text is converted now, as the view's characters need not outlive this call, but the
    // box's place is read after the 800 ms, once the layout has settled.
    QTimer::singleShot(800, &window_, [this, text = ToDisplayText(notes)] {
        const QWidget* box = window_.findChild<QWidget*>(QStringLiteral("subtitleBox"));
        const QPoint place = box != nullptr ? box->pos() : QPoint();
        tip_.ShowAt(text, place + QPoint(35, 32));
    });
}

bool QtPlayerHost::OpenWebAddress(std::string_view address) {
    // The value may come from anywhere: a local file, a script address or a
    // text the opener would take for an option must not be opened.
    const QUrl url(ToQString(address), QUrl::StrictMode);
    if (!url.isValid() ||
        (url.scheme() != QLatin1String("http") && url.scheme() != QLatin1String("https")) ||
        url.host().isEmpty()) {
        return false;
    }
    QDesktopServices::openUrl(url);
    return true;
}

// A ":/" path can be read only inside this program, so the page is first written to the folder
// under its own name and the copy is opened.
void QtPlayerHost::OpenCarriedPage(std::string_view name, const std::string& folder) {
    QFile page(QStringLiteral(":/pages/") + ToQString(name));
    page.open(QIODevice::ReadOnly);
    const QByteArray bytes = page.readAll();
    const std::string path = folder + "/" + std::string(name);
    WriteFileAtomic(path,
                    std::string_view(bytes.constData(), static_cast<std::size_t>(bytes.size())));
    QDesktopServices::openUrl(QUrl::fromLocalFile(ToQString(path)));
}

bool QtPlayerHost::SearchPauseLines(std::uint64_t search, const std::string& path) {
    scanner_.Start(search, path);
    return true;
}

std::optional<std::string> QtPlayerHost::ChooseCardFile(CardFile form,
                                                        const std::string& suggested) {
    // The home folder serves until a first file has been chosen. The folder is kept in memory
    // only, and a cancelled dialog leaves it as it was.
    const QString folder = cardFolder_.isEmpty() ? QDir::homePath() : cardFolder_;
    const QString chosen = QFileDialog::getSaveFileName(
        &window_,
        form == CardFile::AnkiPackage ? QStringLiteral("导出到Anki") : QStringLiteral("导出为CSV"),
        folder + QLatin1Char('/') + ToQString(suggested),
        form == CardFile::AnkiPackage ? QStringLiteral("Anki卡片包 (*.apkg)")
                                      : QStringLiteral("CSV文件 (*.csv)"),
        nullptr, QFileDialog::DontUseNativeDialog);
    if (chosen.isEmpty()) {
        return std::nullopt;
    }
    cardFolder_ = QFileInfo(chosen).absolutePath();
    return ToUtf8(chosen);
}

bool QtPlayerHost::StartCardExport(std::uint64_t job, CardFile form,
                                   const std::vector<ReviewEntry>& entries, const std::string& path,
                                   const LocalDateTime& today) {
    cardExporter_.Start(job, form, entries, path, today);
    return true;
}

}  // namespace vorlan
