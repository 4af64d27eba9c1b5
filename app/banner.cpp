/*
 * Draws two text strings into the caller's view after setting up its clip, contents and scale.
 */
#include "app/banner.h"

#include "app/verdat.h"
#include "graphics/gfx.h"
#include "graphics/gfxfont.h"
#include "runtime/vem.h"

void banner_show_banner(uint16_t view) {
  VEM_TRACE("banner_show_banner_0");
  // View 0 returns before any drawing call.
  if (view == 0) return;
  gfx_fullclip(view);
  gfx_clearview(view);
  gfx_scaleview(view, 0, 0, 1, 1);
  gfx_textfont(view, 3);
  gfx_textcenter(view, 0, 0);
  gfx_textsize(view, 1.0f, 0.7f);
  gfx_drawtext(view, pointd{0, 0.1}, verdat_product);
  // Only the size is set again; font and centring are set once, above.
  gfx_textsize(view, 3.0f, 0.7f);
  gfx_drawtext(view, pointd{0.25, 0.1}, verdat_suffix);
}

int banner_register() {
  VEM_TRACE("banner");
  return 0;
}
