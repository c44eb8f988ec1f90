/*
 * A plain struct whose count is 0 unless the creator sets it.
 */
#pragma once
#include <settings/LorvexAppApi.h>

struct LORVEX_APP_API Tested {
  int count = 0;
};
