/*
 * The interface holds no data, so its destructor releases nothing.
 */
#include "bodymap/KaBodyNames.h"

KaBodyNames::~KaBodyNames() {}
