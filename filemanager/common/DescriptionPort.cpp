/*
 * Keeps one maker for the whole program in a function-local static, made on first use by setter or
 * getter.
 */
#include "filemanager/common/DescriptionPort.h"

#include <utility>

namespace qeldesk {

namespace {

TDescriptionPortMaker& Maker() {
    static TDescriptionPortMaker maker;
    return maker;
}

}  // namespace

void SetDescriptionPortMaker(TDescriptionPortMaker maker) {
    Maker() = std::move(maker);
}

const TDescriptionPortMaker& DescriptionPortMaker() {
    return Maker();
}

}  // namespace qeldesk
