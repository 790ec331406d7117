/*
 * Chooses list icons in a falling order: kind first, then the desktop theme by MIME type, then a
 * built-in picture, and the style's plain file icon last. Nothing is kept between calls but one
 * shared MIME database. DrawIconPicture is separate and paints an icon it is given into a label.
 */
#include "filemanager/window/FileIcons.h"

#include <QApplication>
#include <QFile>
#include <QFileIconProvider>
#include <QLabel>
#include <QMimeDatabase>
#include <QPainter>
#include <QPixmap>
#include <QStyle>

namespace qeldesk {

namespace {

QIcon ThemeIcon(const QMimeType& mime) {
    // The exact icon name goes before the generic one, so a PDF icon wins over a common document
    // icon.
    for (const QString& name : {mime.iconName(), mime.genericIconName()})
        if (QIcon::hasThemeIcon(name)) return QIcon::fromTheme(name);
    return {};
}

bool IsDocument(const QMimeType& mime) {
    static const char* const kDocuments[] = {
        "text/plain",
        "application/pdf",
        "application/rtf",
        "application/msword",
        "application/postscript",
        "application/vnd.oasis.opendocument.text",
        "application/vnd.openxmlformats-officedocument.wordprocessingml.document",
        "application/vnd.ms-excel",
        "application/vnd.openxmlformats-officedocument.spreadsheetml.sheet"};
    // Inheritance counts too: C++ source derives from text/plain and so is a document.
    for (const char* name : kDocuments)
        if (mime.inherits(name)) return true;
    return false;
}

}  // namespace

QIcon FolderIcon() {
    return QFileIconProvider().icon(QFileIconProvider::Folder);
}

QIcon PlainFileIcon() {
    return QApplication::style()->standardIcon(QStyle::SP_FileIcon);
}

QIcon FileIconFor(const std::string& path, TFileKind kind) {
    switch (kind) {
        case fkDwg:
        case fkDxf:
        case fkDwf:
        case fkPlot:
        case fkDataCad:
            return QIcon(":/icons/drawing.svg");
        default:
            break;
    }
    static const QMimeDatabase mimes;
    // Matching by extension alone does not open the file, so a listing never waits on file
    // contents.
    QMimeType mime =
        mimes.mimeTypeForFile(QFile::decodeName(path.c_str()), QMimeDatabase::MatchExtension);
    QIcon themed = ThemeIcon(mime);
    if (!themed.isNull()) return themed;
    if (kind == fkRaster || mime.name().startsWith("image/")) return QIcon(":/icons/image.svg");
    if (kind == fkPdf || IsDocument(mime)) return QIcon(":/icons/document.svg");
    return PlainFileIcon();
}

void DrawIconPicture(const QIcon& icon, QLabel* picture) {
    if (!picture || icon.isNull()) return;
    constexpr int IconSize = 32;
    QPixmap ground(picture->size());
    ground.fill(QColor(128, 128, 128));
    QPainter painter(&ground);
    QRect place(0, 0, IconSize, IconSize);
    // A 48 by 40 label puts the icon at (8, 4).
    place.moveTo((ground.width() - IconSize) / 2, (ground.height() - IconSize) / 2);
    icon.paint(&painter, place);
    painter.end();
    picture->setPixmap(ground);
}

}  // namespace qeldesk
