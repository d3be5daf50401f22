// Packs the application icon's PNG renderings (32x32-new.png, 128x128-new.png
// and 128x128@2x-new.png, made from packaging/icons/lumora.svg at build time)
// into the files installers use: icon-new.ico (Windows) and icon-new.icns
// (macOS), both holding the PNG images as they are.
// Usage: lumora_icongen ICON_DIR

#include <QByteArray>
#include <QDir>
#include <QFile>
#include <QList>
#include <QPair>
#include <QtEndian>

#include <cstdio>

namespace {

void put16le(QByteArray &out, quint16 v) {
    char b[2];
    qToLittleEndian(v, b);
    out.append(b, 2);
}

void put32le(QByteArray &out, quint32 v) {
    char b[4];
    qToLittleEndian(v, b);
    out.append(b, 4);
}

void put32be(QByteArray &out, quint32 v) {
    char b[4];
    qToBigEndian(v, b);
    out.append(b, 4);
}

// ICO: a directory of PNG images (Windows Vista and later read these).
QByteArray ico(const QList<QPair<int, QByteArray>> &images) {
    QByteArray out;
    put16le(out, 0);  // reserved
    put16le(out, 1);  // an icon
    put16le(out, quint16(images.size()));
    quint32 offset = 6 + 16 * quint32(images.size());
    for (const auto &[size, data] : images) {
        out.append(char(size >= 256 ? 0 : size));  // 0 stands for 256
        out.append(char(size >= 256 ? 0 : size));
        out.append(char(0));  // no palette
        out.append(char(0));
        put16le(out, 1);   // planes
        put16le(out, 32);  // bits per pixel
        put32le(out, quint32(data.size()));
        put32le(out, offset);
        offset += quint32(data.size());
    }
    for (const auto &image : images) out.append(image.second);
    return out;
}

// ICNS: typed chunks of PNG data.
QByteArray icns(const QList<QPair<const char *, QByteArray>> &chunks) {
    QByteArray body;
    for (const auto &[type, data] : chunks) {
        body.append(type, 4);
        put32be(body, quint32(8 + data.size()));
        body.append(data);
    }
    QByteArray out("icns");
    put32be(out, quint32(8 + body.size()));
    return out + body;
}

QByteArray read(const QString &path, bool *ok) {
    QFile f(path);
    if (!f.open(QIODevice::ReadOnly)) {
        std::fprintf(stderr, "icongen: cannot read %s\n", qPrintable(path));
        *ok = false;
        return {};
    }
    return f.readAll();
}

bool write(const QString &path, const QByteArray &bytes) {
    QFile f(path);
    if (!f.open(QIODevice::WriteOnly) || f.write(bytes) != bytes.size()) {
        std::fprintf(stderr, "icongen: cannot write %s\n", qPrintable(path));
        return false;
    }
    return true;
}

}  // namespace

int main(int argc, char **argv) {
    if (argc != 2) {
        std::fprintf(stderr, "usage: lumora_icongen ICON_DIR\n");
        return 2;
    }
    const QDir dir(QString::fromLocal8Bit(argv[1]));
    bool ok = true;
    const QByteArray p32 = read(dir.filePath("32x32-new.png"), &ok);
    const QByteArray p128 = read(dir.filePath("128x128-new.png"), &ok);
    const QByteArray p256 = read(dir.filePath("128x128@2x-new.png"), &ok);
    if (!ok) return 1;
    ok = write(dir.filePath("icon-new.ico"), ico({{32, p32}, {128, p128}, {256, p256}})) &&
         write(dir.filePath("icon-new.icns"), icns({{"icp5", p32}, {"ic07", p128}, {"ic08", p256}}));
    return ok ? 0 : 1;
}
