// The window's services to the Player: balloon tips placed against the main
// window's controls, waiting with the window kept alive, the file manager,
// the local clock, questions to the learner, the font dialog and the colour
// pickers, the data folder's working folders, the browser, the pages
// carried in the program and the search for a lesson's lines in the
// background.
#pragma once

#include <QWidget>

class QMessageBox;

#include "core/stage/PlayerServices.h"
#include "platform/CardExporter.h"
#include "platform/PauseLineScanner.h"
#include "ui/BalloonTip.h"

namespace vorlan {

class QtPlayerHost : public PlayerHost {
  public:
    // `window` holds the controls, found by their role names; `tip` shows the
    // balloon tips; `scanner` searches for lines, its owner taking them.
    QtPlayerHost(QWidget& window, BalloonTip& tip, PauseLineScanner& scanner);

    // Shows the tip where the window's tip placement table puts it.
    void ShowTip(Tip tip, std::string_view text) override;
    // From the window's event loop, through the runner set by
    // SetLaterRunner (the window's refresh after each operation).
    void RunLater(int delayMs, std::function<void()> then) override;
    void SetLaterRunner(std::function<void(const std::function<void()>&)> runner) {
        runLater_ = std::move(runner);
    }
    void OpenFolder(const std::string& path) override;
    LocalDateTime Now() override;
    // A Yes/No message box over the window, titled `title` or else with the
    // window's title; No is the default button, so that a stray Enter keeps
    // the program open and the files in place.
    bool AskYesNo(std::string_view text, std::string_view title = {},
                  QuestionIcon icon = QuestionIcon::Question) override;
    // Answers the open message box No.
    void DismissQuestion() override;
    // The font dialog titled with the menu item ("字体设置1" for the box,
    // "字体设置2" for the table), over the window, with the effects options.
    std::optional<FontSpec> ChooseFont(DisplayTarget target, const FontSpec& current) override;
    // The window's ColourPicker named "boxColourPicker" or "tableColourPicker".
    void OfferColour(DisplayTarget target, std::uint32_t current) override;
    // The platform's working folders (CreateWorkingFolders).
    void PrepareDataFolder(const std::string& dataDir) override;
    // A tip below the top bar, at the subtitle box, shown a little after the
    // call so that the window stands on the screen first; each line also on
    // standard error, after "vorlan: ".
    void ShowStartUpNotes(std::string_view notes) override;
    // A web address by Qt's strict reading of URLs.
    bool OpenWebAddress(std::string_view address) override;
    // The pages are the resources ":/pages/<name>".
    void OpenCarriedPage(std::string_view name, const std::string& folder) override;
    bool SearchPauseLines(std::uint64_t search, const std::string& path) override;
    // A save dialog over the window, in the folder the learner last chose,
    // for the form's kind of file; it asks before replacing a file.
    std::optional<std::string> ChooseCardFile(CardFile form, const std::string& suggested) override;
    // On a thread of the host's CardExporter; how it went reaches the
    // receiver set by SetCardExportReceiver.
    bool StartCardExport(std::uint64_t job, CardFile form, const std::vector<ReviewEntry>& entries,
                         const std::string& path, const LocalDateTime& today) override;
    void SetCardExportReceiver(CardExporter::Done receiver) {
        cardExportReceiver_ = std::move(receiver);
    }

  private:
    QWidget& window_;
    BalloonTip& tip_;
    PauseLineScanner& scanner_;
    std::function<void(const std::function<void()>&)> runLater_;
    QMessageBox* openQuestion_ = nullptr;  // the box AskYesNo waits on
    CardExporter::Done cardExportReceiver_;
    QString cardFolder_;  // where the last card file was written
    CardExporter cardExporter_{[this](std::uint64_t job, bool written, std::string error) {
        if (cardExportReceiver_) {
            cardExportReceiver_(job, written, std::move(error));
        }
    }};
};

}  // namespace vorlan
