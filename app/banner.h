// banner: the product name and version painted across the root window's strip.
#pragma once

#include <cstdint>

void banner_show_banner(uint16_t view);
int banner_register();
