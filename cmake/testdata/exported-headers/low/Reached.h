/*
 * Declares reached() with the export macro, because Used::value() calls it inline from including
 * code.
 */
#pragma once
#include <settings/LorvexAppApi.h>

LORVEX_APP_API int reached();
