#pragma once
#include "Extension.h"
#include "TRE.h"

// The typed record for a raw record: RPC00B, ICHIPB or SENSRB decoded from
// its CEDATA, or null for any other tag. New, owned by the caller. The one
// place that maps a tag to its class (image subheaders and the product
// scanner both build their records here).
Extension* makeExtension(const TRE& record);

// The widths of the two fields before a record's data: CETAG and CEL.
constexpr int RECORD_TAG_WIDTH = 6;
constexpr int RECORD_LENGTH_WIDTH = 5;
