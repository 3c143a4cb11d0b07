// Boost.URL built from its headers for the Windows cross build, where no
// compiled Boost exists.
#include <boost/url/src.hpp>
