/*
 * Runs the callbacks of finished HTTP requests from lateFrame().
 */
#include "engine/net/HttpSystem.h"

#include "engine/net/HttpClient.h"

namespace engine {

void HttpSystem::lateFrame(float) { HttpClient::deliver(); }

} // namespace engine
