#pragma once

// Stays inside, so it carries no LORVEX_APP_API of its own.
int unmarked();
