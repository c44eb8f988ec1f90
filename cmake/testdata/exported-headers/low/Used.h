/*
 * value() is inline, so including code calls reached() directly and needs its declaration from
 * here.
 */
#pragma once
#include "Reached.h"
#include <settings/LorvexAppApi.h>

class LORVEX_APP_API Used {
public:
  int value() const { return reached() + 1; }
};
