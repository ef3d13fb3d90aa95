// The heap memory managers: the common base and its two concrete forms.
#pragma once

#include "memory/dynamic_mempool.h"
#include "memory/system_memmgr.h"
#include "memory/y_memmgr_base.h"
