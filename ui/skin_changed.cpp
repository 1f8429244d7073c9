/*
 * Hands out one function-local list, built on the first call.
 */
#include "ui/skin_changed.h"

SkinChangedObserver& SkinChangedNotices() {
    static SkinChangedObserver notices;
    return notices;
}
