// What a target runs that may fail as the library reports failures: a
// thrown BaseException (pointer or value) ends that call only.
#pragma once

#include "geodesy/Newmat.h"

namespace fuzzsupport {

template <class F>
void guarded(F f) {
  try {
    f();
  } catch (BaseException* e) {
    delete e;
  } catch (BaseException&) {
  }
}

}  // namespace fuzzsupport
