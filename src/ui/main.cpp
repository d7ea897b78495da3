#include <QApplication>
#include <QMainWindow>

int main(int argc, char** argv) {
    QApplication app(argc, argv);
    QMainWindow window;
    window.setWindowTitle(QStringLiteral("Vorlan英语专用播放器V1.6"));
    window.resize(730, 520);
    window.show();
    return app.exec();
}
