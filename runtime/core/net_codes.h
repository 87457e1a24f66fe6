// The PSP network library's numbers that callers compare with: the matching events its
// callbacks receive, the control events, and the error codes the network service answers
// (runtime/net). Game code reads them here, so that its event tables and the service agree.
#pragma once
#include "runtime/core/types.h"

// Matching events (the callback's second argument). Which protocol step produces which event
// is the table in runtime/net/matching.cpp.
enum AdhocMatchEvent : s32 {
  kMatchEventHello = 1,        // a host's hello, with its hello option data
  kMatchEventRequest = 2,      // a join request reached the host, with the requester's option data
  kMatchEventLeave = 3,        // the requester took its pending request back
  kMatchEventDeny = 4,         // the host refused the request, with its option data
  kMatchEventCancel = 5,       // the peer ended the link, with its option data
  kMatchEventAccept = 6,       // the host accepted the request, with its option data
  kMatchEventEstablished = 7,  // the link stands
  kMatchEventTimeout = 8,      // the peer was silent for keep-alive x retries
  kMatchEventError = 9,        // a message could not be sent
  kMatchEventBye = 10,         // the peer stopped matching
};

// Control events (the control handler's first argument).
enum AdhocCtlEvent : s32 {
  kCtlEventError = 0,
  kCtlEventConnect = 1,
  kCtlEventDisconnect = 2,
  kCtlEventScan = 3,
  kCtlEventGameMode = 4,
};

// Matching modes.
inline constexpr s32 kMatchModeHost = 1;
inline constexpr s32 kMatchModeClient = 2;
inline constexpr s32 kMatchModePeer = 3;

// Error codes.
inline constexpr u32 kNetErrAlreadyInitialized = 0x80410001;  // sceNet
inline constexpr u32 kNetErrNotInitialized = 0x80410002;
inline constexpr u32 kNetErrNoMemory = 0x80410003;

inline constexpr u32 kAdhocErrInvalidSocketId = 0x80410701;
inline constexpr u32 kAdhocErrInvalidAddr = 0x80410702;
inline constexpr u32 kAdhocErrInvalidPort = 0x80410703;
inline constexpr u32 kAdhocErrInvalidBufLen = 0x80410704;
inline constexpr u32 kAdhocErrNotEnoughSpace = 0x80410705;
inline constexpr u32 kAdhocErrWouldBlock = 0x80410709;  // a non-blocking call with nothing to do yet
inline constexpr u32 kAdhocErrTimeout = 0x8041070B;
inline constexpr u32 kAdhocErrInvalidDataLen = 0x8041070C;
inline constexpr u32 kAdhocErrPortInUse = 0x8041070F;
inline constexpr u32 kAdhocErrInvalidArg = 0x80410711;
inline constexpr u32 kAdhocErrNotInitialized = 0x80410712;
inline constexpr u32 kAdhocErrAlreadyInitialized = 0x80410713;
inline constexpr u32 kAdhocErrNoEntry = 0x80410716;
inline constexpr u32 kAdhocErrNoSocket = 0x80410717;      // every socket slot is taken
inline constexpr u32 kAdhocErrNotAvailable = 0x80410718;  // stream (PTP) sockets: not offered

inline constexpr u32 kMatchErrInvalidMode = 0x80410801;
inline constexpr u32 kMatchErrInvalidPort = 0x80410802;
inline constexpr u32 kMatchErrInvalidMaxNum = 0x80410803;
inline constexpr u32 kMatchErrRxBufTooShort = 0x80410804;
inline constexpr u32 kMatchErrInvalidOptLen = 0x80410805;
inline constexpr u32 kMatchErrInvalidArg = 0x80410806;
inline constexpr u32 kMatchErrInvalidId = 0x80410807;
inline constexpr u32 kMatchErrIdNotAvail = 0x80410808;
inline constexpr u32 kMatchErrNoSpace = 0x80410809;
inline constexpr u32 kMatchErrIsRunning = 0x8041080A;
inline constexpr u32 kMatchErrNotRunning = 0x8041080B;
inline constexpr u32 kMatchErrUnknownTarget = 0x8041080C;
inline constexpr u32 kMatchErrTargetNotReady = 0x8041080D;
inline constexpr u32 kMatchErrExceedMaxNum = 0x8041080E;
inline constexpr u32 kMatchErrRequestInProgress = 0x8041080F;
inline constexpr u32 kMatchErrAlreadyEstablished = 0x80410810;
inline constexpr u32 kMatchErrAlreadyInitialized = 0x80410812;
inline constexpr u32 kMatchErrNotInitialized = 0x80410813;
inline constexpr u32 kMatchErrPortInUse = 0x80410814;
inline constexpr u32 kMatchErrStackTooShort = 0x80410815;

inline constexpr u32 kCtlErrInvalidArg = 0x80410B04;
inline constexpr u32 kCtlErrAlreadyInitialized = 0x80410B07;
inline constexpr u32 kCtlErrNotInitialized = 0x80410B08;
inline constexpr u32 kCtlErrBusy = 0x80410B10;  // a connect or disconnect is under way
inline constexpr u32 kCtlErrHandlerMax = 0x80410B12;
inline constexpr u32 kCtlErrStackTooShort = 0x80410B13;
