/* The 64 entry points of the device library, in binding order. */
#ifndef ZQ700_ENTRY_POINTS_H
#define ZQ700_ENTRY_POINTS_H

/* Expanded with a different X in two places: DeviceLibrary turns each name into a pointer field
   typed by decltype(&::name), and bindEntryPoints turns each into a symbol lookup, so this order
   is the lookup order. A name added here needs a matching declaration in ZQ700Comm.h for that
   decltype to compile. It must also be exported by the library file, since binding fails when any
   lookup returns null. kEntryPointCount is written separately and is not derived from this list. */
#define ZQ700_ENTRY_POINTS(X)                                                                      \
    X(GetNumDevicesConnected)                                                                      \
    X(UpdateData)                                                                                  \
    X(SendConnect)                                                                                 \
    X(SendDisConnect)                                                                              \
    X(DeviceActive)                                                                                \
    X(SendIdentify)                                                                                \
    X(EnablePCShutterControl)                                                                      \
    X(GetUnitStatus)                                                                               \
    X(GetUnitStatusext) X(GetIntensityLevel) X(GetPercentageLevel) X(CloseShutter) X(OpenShutter)  \
        X(LockFrontPanel) X(UnlockFrontPanel) X(DisableShutterControl) X(GetHeadHours)             \
            X(GetCalibrationTime) X(ReturnTemperatureReading) X(ClearCalibration) X(TurnCLFOff)    \
                X(TurnCLFOn) X(GetUnitSerialNumber) X(SetPercentageLevel) X(IncrementIrisSetting)  \
                    X(DecrementIrisSetting) X(DisconnectPC) X(GetMaximumTemperatures)              \
                        X(GetHeadWaveLength) X(GetExposureTimes) X(SetExposureTimes)               \
                            X(GetCountMode) X(SetCountMode) X(RunExposure) X(GetExposureCount)     \
                                X(ZQOpenFile) X(ReadFileLine) X(GetNumLinesInFile) X(GetMaxPower)  \
                                    X(GetMaxIrradiance) X(ClearAlarm) X(GetPower) X(GetIrradiance) \
                                        X(SetPower) X(SetIrradiance) X(GetRLRow) X(SetRLRow)       \
                                            X(GetMinInt) X(GetRTC) X(SetRTC) X(GetPLCLogic)        \
                                                X(SetPLCLogic) X(GetPLCDelay) X(SetPLCDelay)       \
                                                    X(GetSoftwareVersion) X(SaveSettings)          \
                                                        X(GetLanguage) X(SetLanguage)              \
                                                            X(GetHeadAss) X(SetHeadAss)            \
                                                                X(PerformCalibration)              \
                                                                    X(GetCalibration) X(GetScreen) \
                                                                        X(SetScreen)

#endif /* ZQ700_ENTRY_POINTS_H */
