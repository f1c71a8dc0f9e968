/*
 * Turns a raw record into a new typed record chosen by exact tag match; SENSRB gets only the text,
 * and any other tag gives null.
 */
#include "ExtensionFactory.h"

#include "ICHIPB.h"
#include "RPC00B.h"
#include "SENSRB.h"

Extension* makeExtension(const TRE& record) {
  if (record.tag == "ICHIPB") return new ICHIPB(record.tag, record.length, record.text);
  if (record.tag == "RPC00B") return new RPC00B(record.tag, record.length, record.text);
  if (record.tag == "SENSRB") return new SENSRB(record.text);
  return nullptr;
}
