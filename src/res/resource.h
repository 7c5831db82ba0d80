/*
 * Gives every dialog template and control its numeric ID, which the templates and dialogs use to
 * name their controls. An ID only needs to be unique within one template, so IDC_RAMPLINE,
 * IDC_CLEAR_TABLE and IDC_SET_SYSTEM_TIME can all share 1043 in three different windows. Each
 * control that comes once per head is reached as its head-1 ID plus the head's zero-based index.
 */
#pragma once
// Resource and control IDs of the application.

#include "core/device/heads.h"

namespace res {

inline constexpr int IDD_ABOUTBOX = 100;
inline constexpr int IDS_ABOUTBOX = 101;
inline constexpr int IDD_ZQCONTROLPANEL_DIALOG = 102;
inline constexpr int IDR_MAINFRAME = 128;
inline constexpr int IDD_RAMPLINE = 130;
inline constexpr int IDD_SETTINGS = 131;

// Shared by every group box and label that code never addresses, so many controls of one template
// carry the same value.
inline constexpr int IDC_STATIC = -1;

// Main panel (template 102). Controls that come one per head are consecutive from head #1.
inline constexpr int IDC_CONNECT = 1001;
inline constexpr int IDC_UNIT_LIST = 1002;
// The next ID comes four later (1007), so the sliders take 1003 to 1006; every other per-head set
// keeps the same spacing of four.
inline constexpr int IDC_SLIDER_1 = 1003;
inline constexpr int IDC_EXPOSURE_1 = 1007;
inline constexpr int IDC_LEVEL_1 = 1011;
inline constexpr int IDC_WAVELENGTH = 1019;
inline constexpr int IDC_LOG_TEXT = 1020;
inline constexpr int IDC_LED_HOURS = 1021;
inline constexpr int IDC_TEMPERATURE = 1022;
inline constexpr int IDC_MAX_TEMPERATURE = 1023;
inline constexpr int IDC_HEAD_STATUS = 1024;
inline constexpr int IDC_LOG_SYSTEM = 1025;
inline constexpr int IDC_LOG_CALIBRATION = 1026;
inline constexpr int IDC_LOG_SETTINGS = 1027;
inline constexpr int IDC_CAL_MODE_1 = 1031;
inline constexpr int IDC_CAL_HOURS_1 = 1035;
inline constexpr int IDC_HEAD_1 = 1039;
inline constexpr int IDC_RAMPLINE = 1043;
inline constexpr int IDC_SETTINGS = 1044;
inline constexpr int IDC_COUNT_UP = 1046;
inline constexpr int IDC_COUNT_DOWN = 1047;
inline constexpr int IDC_ON_OFF_1 = 1048;
inline constexpr int IDC_SAVE_FILE = 1052;
inline constexpr int IDC_OPEN_FILE = 1053;
inline constexpr int IDC_CAL_CLEAR_1 = 1054;
inline constexpr int IDC_CAL_MAX_1 = 1058;
inline constexpr int IDC_CLEAR_ALARMS = 1062;
inline constexpr int IDC_DOOR_LOCK = 1064;
inline constexpr int IDC_SAVE_SETTINGS = 1077;

// Rampline editor (template 130).
inline constexpr int IDC_RAMPLINE_GRID = 1070;
// This has the same value as IDC_RAMPLINE on the main panel; the two never meet because they
// belong to different templates.
inline constexpr int IDC_CLEAR_TABLE = 1043;

// Settings (template 131).
inline constexpr int IDC_PLC_LOGIC = 1071;
inline constexpr int IDC_PLC_DELAY = 1072;
inline constexpr int IDC_DATE_TIME = 1073;
inline constexpr int IDC_LANGUAGE = 1074;
inline constexpr int IDC_HEAD_ASSOCIATION = 1075;
inline constexpr int IDC_HEAD_ASSOCIATION_LABEL = 1076;
inline constexpr int IDC_SET_SYSTEM_TIME = 1043;

using device::kHeads;

}  // namespace res
