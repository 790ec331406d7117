/*
 * Keeps one shared set of makers, built on the first call.
 */
#include "filemanager/common/PictureMakers.h"

namespace qeldesk {

TPictureMakers& PictureMakers() {
    static TPictureMakers makers;
    return makers;
}

}  // namespace qeldesk
