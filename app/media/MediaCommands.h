#pragma once
// Every undo command of the media bin.

#include <media/BinCommands.h>
#include <media/EditAssetCommands.h>
#include <media/InsertCommands.h>
#include <media/MediaModelCmd.h>
#include <media/RemovalCommands.h>
#include <media/SetDataCmd.h>
