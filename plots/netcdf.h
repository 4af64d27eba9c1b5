// netcdf: a writer of netCDF classic files (format version 1, 32-bit offsets). It writes
// only: dimensions (one may be the record dimension), variables of the external types,
// global and per-variable attributes of at most two numbers or one text, the header at the
// end of definitions, and data appended by the caller in file order. A redefine followed
// by an enddef rewrites the header in place, which is how the record count follows the
// records written.
//
// Files are addressed by ids from 1; 0 is never valid, and every operation on a bad id does
// nothing (the id-returning ones return 0, enddef false). A new file lives under a
// temporary name beside its final one until netcdf_cdf_publish or a clean close, so a run
// that fails before its first complete record leaves no file; after publishing, a failure
// is cut back at close to the last complete header and records.
#pragma once

#include <cstdint>
#include <string>

#include "containers/vectord.h"
#include "containers/vectorl.h"
#include "containers/vectorn.h"
#include "containers/vectors.h"

// External type codes.
enum : uint8_t {
  netcdf_byte = 1,
  netcdf_char = 2,
  netcdf_short = 3,
  netcdf_long = 4,
  netcdf_float = 5,
  netcdf_double = 6,
};

int netcdf_register();

// Opens a new file with a write buffer of that many bytes; 0 when it cannot be made (the
// reason is then in netcdf_cdf_create_error).
uint16_t netcdf_cdf_create(const char* name, int32_t buffer_size);
const std::string& netcdf_cdf_create_error();
// Length 0 defines the record dimension.
uint16_t netcdf_cdf_def_dim(uint16_t id, const char* name, uint32_t length);
// Dimension ids are 1-based, outermost first.
uint16_t netcdf_cdf_def_var(uint16_t id, const char* name, uint8_t type, const vectorn& dims);
uint16_t netcdf_cdf_def_var(uint16_t id, const char* name, uint8_t type, uint16_t d1);
uint16_t netcdf_cdf_def_var(uint16_t id, const char* name, uint8_t type, uint16_t d1, uint16_t d2);
uint16_t netcdf_cdf_def_var(uint16_t id, const char* name, uint8_t type, uint16_t d1, uint16_t d2,
                            uint16_t d3);
uint16_t netcdf_cdf_def_var(uint16_t id, const char* name, uint8_t type, uint16_t d1, uint16_t d2,
                            uint16_t d3, uint16_t d4);
// varid 0 addresses the global attributes. In redefine mode an attribute of the same
// name, type and count gets the new value(s); any other is ignored, so the header keeps its
// size.
void netcdf_cdf_def_attr_text(uint16_t id, uint16_t varid, const char* name, const char* text);
void netcdf_cdf_def_attr_short(uint16_t id, uint16_t varid, const char* name, int16_t v);
void netcdf_cdf_def_attr_long(uint16_t id, uint16_t varid, const char* name, int32_t v);
void netcdf_cdf_def_attr_long(uint16_t id, uint16_t varid, const char* name, int32_t v1,
                              int32_t v2);
void netcdf_cdf_def_attr_single(uint16_t id, uint16_t varid, const char* name, float v);
void netcdf_cdf_def_attr_single(uint16_t id, uint16_t varid, const char* name, float v1, float v2);
void netcdf_cdf_def_attr_double(uint16_t id, uint16_t varid, const char* name, double v);
void netcdf_cdf_def_attr_double(uint16_t id, uint16_t varid, const char* name, double v1,
                                double v2);
// Writes the header with this record count. False, writing nothing, for a bad id, a file
// already in data mode, a layout whose offsets the classic format cannot hold, or a failed
// write (netcdf_cdf_error then says why).
bool netcdf_cdf_enddef(uint16_t id, uint32_t numrecs);
void netcdf_cdf_redefine(uint16_t id);
void netcdf_cdf_put(uint16_t id, int16_t v);
void netcdf_cdf_put(uint16_t id, uint16_t v);
void netcdf_cdf_put(uint16_t id, int32_t v);
void netcdf_cdf_put(uint16_t id, double v);
void netcdf_cdf_put_single(uint16_t id, float v);
void netcdf_cdf_put(uint16_t id, const vectorn& v, bool as_signed);
void netcdf_cdf_put(uint16_t id, const vectorl& v);
void netcdf_cdf_put(uint16_t id, const vectors& v);
void netcdf_cdf_put(uint16_t id, const vectord& v);
void netcdf_cdf_sync(uint16_t id);
// Moves the file from its temporary name to its final one; the file stays open.
bool netcdf_cdf_publish(uint16_t id);
// "name: reason" once a write or the layout failed, else empty.
std::string netcdf_cdf_error(uint16_t id);
// Flushes and closes. A clean file ends under its final name; a failed one that was never
// published is removed, a published one is cut back to its last complete header and
// records. False when the file had failed.
bool netcdf_cdf_close(uint16_t id);
