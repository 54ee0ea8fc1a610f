#include "content/MenuIntroBuilder.h"

MenuIntroBuilder::Parts MenuIntroBuilder::build(MenuScene&) { return {}; }
