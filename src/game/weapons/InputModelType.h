/*
 * Tells a touch input model from a keyboard one.
 */
#pragma once

enum class InputModelType : int { Mobile = 0, Keyboard = 1 };
