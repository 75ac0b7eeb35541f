// The classes the library hands out, made by its class factories.
#pragma once

#include "platform/component.h"

ComponentResult CreateHalvexObject(const QUuid &iid, void **object);
ComponentResult CreateMainPageObject(const QUuid &iid, void **object);
