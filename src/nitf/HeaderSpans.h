#pragma once
#include "DESHeader.h"
#include "FileHeader.h"
#include "ImageHeader.h"

// The layout of NITF 2.1 headers as their field tables state it, for readers
// that step over fields instead of reading them (the product scanner): the
// bytes from field `first` through field `last`, both included. Fields that
// 2.1 does not have, and fields of variable width, count 0.
int fileHeaderSpan(FileHeader::Field first, FileHeader::Field last);
int imageHeaderSpan(ImageHeader::Field first, ImageHeader::Field last);
int desHeaderSpan(DESHeader::Field first, DESHeader::Field last);

// The width of one fixed-width field.
inline int fileHeaderWidth(FileHeader::Field field) { return fileHeaderSpan(field, field); }
inline int imageHeaderWidth(ImageHeader::Field field) { return imageHeaderSpan(field, field); }
inline int desHeaderWidth(DESHeader::Field field) { return desHeaderSpan(field, field); }
