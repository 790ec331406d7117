#pragma once

#include <QByteArray>
#include <QFile>
#include <QString>
#include <QUrl>
#include <string>
#include <vector>

namespace qeldesk {

// Paths and texts are kept as the file system's bytes; Qt sees them in the local 8-bit encoding,
// so a name that is not valid UTF-8 survives the round trip.
inline QString Q(const std::string& text) {
    return QFile::decodeName(QByteArray::fromStdString(text));
}

inline std::string S(const QString& text) {
    return QFile::encodeName(text).toStdString();
}

// A file URL that keeps the name's bytes, valid UTF-8 or not.
inline QUrl FileUrl(const std::string& path) {
    return QUrl::fromEncoded("file://" + QByteArray::fromStdString(path).toPercentEncoding("/"));
}

// The paths of the local files among dropped URLs, in their order.
inline std::vector<std::string> LocalPaths(const QList<QUrl>& urls) {
    std::vector<std::string> paths;
    for (const QUrl& url : urls)
        if (url.isLocalFile()) paths.push_back(S(url.toLocalFile()));
    return paths;
}

}  // namespace qeldesk
