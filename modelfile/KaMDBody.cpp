/*
 * Gives a new coordinate system its defaults; the append order below matters.
 */
#include "modelfile/KaMDBody.h"

KaMDCoordinateSystem::KaMDCoordinateSystem() : translation{0, 0, 0}, rotation{0, 0, 0} {
    rotationOrder.append(3);
    rotationOrder.append(2);
    rotationOrder.append(1);
}
