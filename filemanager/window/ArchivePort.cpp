/*
 * Keeps one archive panel maker for the whole program, an empty function until SetArchivePortMaker
 * stores another in its place.
 */
#include "filemanager/window/ArchivePort.h"

#include <utility>

namespace qeldesk {

namespace {

TArchivePortMaker& ArchiveMaker() {
    static TArchivePortMaker maker;
    return maker;
}

}  // namespace

void SetArchivePortMaker(TArchivePortMaker maker) {
    ArchiveMaker() = std::move(maker);
}

const TArchivePortMaker& ArchivePortMaker() {
    return ArchiveMaker();
}

}  // namespace qeldesk
