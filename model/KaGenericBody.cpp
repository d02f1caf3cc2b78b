/*
 * Defines the interface's virtual destructor, so deleting through it reaches the derived body.
 */
#include "model/KaGenericBody.h"

KaGenericBody::~KaGenericBody() {}
