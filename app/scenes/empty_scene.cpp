// "Empty": nothing; loaded to release the previous scene.

#include "app/scenes/scenes.h"

namespace app {

void BuildEmptyScene() {}

}  // namespace app
