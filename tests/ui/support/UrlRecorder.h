// Takes the place of the desktop's address handlers in the window tests:
// installed with QDesktopServices::setUrlHandler(scheme, &recorder, "Open"),
// it keeps every address the window asks the desktop to open instead of
// opening it.
#pragma once

#include <QList>
#include <QObject>
#include <QUrl>

namespace vorlan::test {

class UrlRecorder : public QObject {
    Q_OBJECT
  public:
    QList<QUrl> urls;
  public slots:
    void Open(const QUrl& url);
};

}  // namespace vorlan::test
