/*
 * Fills a picture request from the desktop's thumbnail cache without decoding the file itself.
 * LoadShellThumbnail asks FindDesktopThumbnail, which hashes the file's URI into a cache name and
 * tries both size folders through ReadIfCurrent. A miss comes back as a null image and ends in
 * false, with the request's bitmaps untouched.
 */
#include "filemanager/drawings/ShellThumbnails.h"

#include <sys/stat.h>

#include <QCryptographicHash>
#include <QImageReader>
#include <cstdlib>

#include "filemanager/drawings/ImagePreviews.h"
#include "filemanager/drawings/PictureFitting.h"
#include "platform/core/FileNames.h"
#include "platform/graphics/QtImages.h"

namespace qeldesk {

namespace {

// The cache of the user: XDG_CACHE_HOME when it is an absolute path, else ~/.cache.
std::string ThumbnailFolder() {
    const char* cache = std::getenv("XDG_CACHE_HOME");
    if (cache && cache[0] == '/') return std::string(cache) + "/thumbnails/";
    const char* home = std::getenv("HOME");
    return std::string(home && home[0] ? home : "") + "/.cache/thumbnails/";
}

// The thumbnail of one size folder when it is the file's current one.
QImage ReadIfCurrent(const std::string& file, int64_t mtime) {
    QImageReader reader(QString::fromStdString(file), "png");
    QImage image = reader.read();
    if (image.isNull()) return {};
    bool ok = false;
    // A thumbnail without this text gives an empty string, which does not convert, so ok rejects
    // it even for a file time of 0.
    const qlonglong stored = image.text("Thumb::MTime").toLongLong(&ok);
    return ok && stored == mtime ? image : QImage();
}

}  // namespace

std::string ThumbnailUri(const std::string& path) {
    // The cache name is a hash of this string, so one byte escaped differently would make every
    // lookup of that path miss.
    return "file://" + platform::PercentEncoded(path, "!$&'()*+,;=:@/");
}

QImage FindDesktopThumbnail(const std::string& path, QSize wanted) {
    struct stat st {};
    if (::stat(path.c_str(), &st) != 0) return {};
    const std::string name = QCryptographicHash::hash(QByteArray::fromStdString(ThumbnailUri(path)),
                                                      QCryptographicHash::Md5)
                                 .toHex()
                                 .toStdString() +
                             ".png";
    const bool large = std::max(wanted.width(), wanted.height()) > 128;
    // The other folder is the fallback: a wanted size of 160 by 120 tries large and then normal,
    // 128 by 128 the reverse.
    const char* order[] = {large ? "large/" : "normal/", large ? "normal/" : "large/"};
    for (const char* size : order) {
        QImage image = ReadIfCurrent(ThumbnailFolder() + size + name, int64_t(st.st_mtime));
        if (!image.isNull()) return image;
    }
    return {};
}

bool LoadShellThumbnail(const TPictureRequest& request) {
    try {
        // Taken from the bitmap the request came with, before it is replaced below.
        const QSize wanted(request.Small.Width(), request.Small.Height());
        QImage image = FindDesktopThumbnail(request.Folder + request.Name, wanted);
        if (image.isNull() || wanted.isEmpty()) return false;
        // Only shrinks; a smaller thumbnail keeps its own size.
        if (image.width() > wanted.width() || image.height() > wanted.height()) {
            QRect fitted = FitRectKeepAspect(QRect(QPoint(0, 0), wanted), image.rect(), false);
            image = image.scaled(fitted.size(), Qt::IgnoreAspectRatio, Qt::SmoothTransformation);
        }
        platform::Bitmap picture = platform::FromQImage(image);
        if (picture.Empty()) return false;
        request.Small = std::move(picture);
        if (request.MakeLarge) StretchPictureInto(request.Small, request.Large);
        return true;
    } catch (const std::exception&) {
        return false;
    }
}

}  // namespace qeldesk
