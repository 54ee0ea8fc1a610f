#include "content/GarageBuilder.h"

GarageBuilder::Parts GarageBuilder::build(MenuScene&) { return {}; }
