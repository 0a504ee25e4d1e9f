#include "UVLInternetRequest.h"
