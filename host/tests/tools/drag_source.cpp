// A drag source for end-to-end tests: another program, beside the host, from
// which a test drags a real file with xdotool, the way a person drags one
// from a file manager.
//
//   lumora_drag_source FILE [X Y]
//
// Shows a 120 x 120 window at X, Y (default 0, 0) titled
// "lumora-drag-source". A press in it starts a drag of FILE (as a file URL);
// when the drag ends the program prints {"dropped":"copy"|"move"|"link"|"ignore"}.
// Prints {"ready":true,"x":..,"y":..,"width":..,"height":..} once shown.

#include <QApplication>
#include <QDrag>
#include <QFileInfo>
#include <QMimeData>
#include <QMouseEvent>
#include <QTimer>
#include <QUrl>
#include <QWidget>

#include <cstdio>

namespace {

const char *actionName(Qt::DropAction a) {
    switch (a) {
    case Qt::CopyAction: return "copy";
    case Qt::MoveAction: return "move";
    case Qt::LinkAction: return "link";
    default: return "ignore";
    }
}

class Source : public QWidget {
public:
    explicit Source(QString file) : file_(std::move(file)) {
        setWindowTitle(QStringLiteral("lumora-drag-source"));
        setFixedSize(120, 120);
        setStyleSheet(QStringLiteral("background: #3060c0"));
    }

protected:
    void mousePressEvent(QMouseEvent *event) override {
        if (event->button() != Qt::LeftButton) return;
        auto *drag = new QDrag(this);
        auto *mime = new QMimeData;
        mime->setUrls({QUrl::fromLocalFile(file_)});
        drag->setMimeData(mime);
        const Qt::DropAction done =
            drag->exec(Qt::CopyAction | Qt::MoveAction | Qt::LinkAction, Qt::CopyAction);
        std::printf("{\"dropped\":\"%s\"}\n", actionName(done));
        std::fflush(stdout);
    }

private:
    QString file_;
};

}  // namespace

int main(int argc, char *argv[]) {
    QApplication app(argc, argv);
    if (argc < 2 || !QFileInfo(QString::fromLocal8Bit(argv[1])).isFile()) {
        std::fprintf(stderr, "usage: lumora_drag_source FILE [X Y]\n");
        return 2;
    }
    Source source(QFileInfo(QString::fromLocal8Bit(argv[1])).absoluteFilePath());
    const int x = argc > 3 ? std::atoi(argv[2]) : 0, y = argc > 3 ? std::atoi(argv[3]) : 0;
    source.move(x, y);
    source.show();
    QTimer::singleShot(300, &source, [&source] {
        const QPoint at = source.mapToGlobal(QPoint(0, 0));
        std::printf("{\"ready\":true,\"x\":%d,\"y\":%d,\"width\":%d,\"height\":%d}\n", at.x(), at.y(),
                    source.width(), source.height());
        std::fflush(stdout);
    });
    return app.exec();
}
