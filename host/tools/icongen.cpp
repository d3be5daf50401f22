// Draws the application icon at build time and writes the icon files the
// windows, the desktop file and the installers use:
//   32x32-new.png, 128x128-new.png, 128x128@2x-new.png (256 px),
//   icon-new.ico (Windows) and icon-new.icns (macOS), both holding PNGs.
// Usage: lumora_icongen OUTPUT_DIR

#include <QBuffer>
#include <QDir>
#include <QFile>
#include <QImage>
#include <QLinearGradient>
#include <QPainter>
#include <QPainterPath>
#include <QtEndian>

#include <cstdio>

namespace {

// A rounded square in the brand's blue with a white "L" and three atoms.
QImage draw(int size) {
    QImage image(size, size, QImage::Format_ARGB32_Premultiplied);
    image.fill(Qt::transparent);
    QPainter p(&image);
    p.setRenderHint(QPainter::Antialiasing);
    p.scale(size / 256.0, size / 256.0);
    QLinearGradient sky(0, 0, 256, 256);
    sky.setColorAt(0, QColor(0x2f, 0x80, 0xed));
    sky.setColorAt(1, QColor(0x1b, 0x3f, 0xa0));
    QPainterPath tile;
    tile.addRoundedRect(8, 8, 240, 240, 52, 52);
    p.fillPath(tile, sky);
    p.setPen(Qt::NoPen);
    p.setBrush(Qt::white);
    p.drawRoundedRect(QRectF(72, 48, 40, 160), 10, 10);   // the upright of the L
    p.drawRoundedRect(QRectF(72, 168, 120, 40), 10, 10);  // its foot
    p.setBrush(QColor(0xff, 0xc8, 0x3d));
    p.drawEllipse(QPointF(176, 80), 22, 22);
    p.setBrush(QColor(0x7f, 0xe0, 0xc4));
    p.drawEllipse(QPointF(200, 132), 14, 14);
    p.setPen(QPen(Qt::white, 8, Qt::SolidLine, Qt::RoundCap));
    p.drawLine(QPointF(176, 80), QPointF(200, 132));
    p.end();
    return image;
}

QByteArray png(const QImage &image) {
    QByteArray bytes;
    QBuffer buffer(&bytes);
    buffer.open(QIODevice::WriteOnly);
    image.save(&buffer, "PNG");
    return bytes;
}

void put32be(QByteArray &out, quint32 v) {
    char b[4];
    qToBigEndian(v, b);
    out.append(b, 4);
}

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

// ICO: a directory of PNG images (Windows Vista and later read these).
QByteArray ico(const QList<QPair<int, QByteArray>> &images) {
    QByteArray out;
    put16le(out, 0);  // reserved
    put16le(out, 1);  // icon
    put16le(out, quint16(images.size()));
    quint32 offset = 6 + 16 * quint32(images.size());
    for (const auto &[size, data] : images) {
        out.append(char(size >= 256 ? 0 : size));  // 0 means 256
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
        std::fprintf(stderr, "usage: lumora_icongen OUTPUT_DIR\n");
        return 2;
    }
    const QDir out(QString::fromLocal8Bit(argv[1]));
    if (!QDir().mkpath(out.path())) return 1;
    const QByteArray p32 = png(draw(32)), p128 = png(draw(128)), p256 = png(draw(256));
    const bool ok =
        write(out.filePath("32x32-new.png"), p32) && write(out.filePath("128x128-new.png"), p128) &&
        write(out.filePath("128x128@2x-new.png"), p256) &&
        write(out.filePath("icon-new.ico"), ico({{32, p32}, {128, p128}, {256, p256}})) &&
        write(out.filePath("icon-new.icns"), icns({{"icp5", p32}, {"ic07", p128}, {"ic08", p256}}));
    return ok ? 0 : 1;
}
