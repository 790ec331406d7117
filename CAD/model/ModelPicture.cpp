/*
 * Holds the process's one set of picture functions, created on first use.
 */
#include "CAD/model/ModelPicture.h"

namespace ravlin {

TkwPictureServices& PictureServices() {
    static TkwPictureServices services;
    return services;
}

}  // namespace ravlin
