/*
 * Holds the one shared settings object, created on first use.
 */
#include "game/promo/PromoSettings.h"

PromoSettings& PromoSettings::current() {
    static PromoSettings s;
    return s;
}
