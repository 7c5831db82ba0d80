/* The device communication library's contract: its 64 entry points, C linkage, the
 * platform's default calling convention. `dev` is the device index, 0 to the device count
 * minus 1; per-head arrays carry 4 elements (6 bytes for GetCalibration) and their count.
 * Data comes back only through the pointers; texts are 8-bit and NUL-terminated. */
#ifndef ZQ700COMM_H
#define ZQ700COMM_H

#include <stdint.h>

#ifdef __cplusplus
extern "C" {
#endif

/* Devices and connection */
uint16_t GetNumDevicesConnected(void);
/* Every entry point that takes `dev` expects an index below the count GetNumDevicesConnected
   reports; the panel's unit list walks 0 up to that count and keeps at most 15 units. */
int SendConnect(uint16_t dev);
int SendDisConnect(uint16_t dev);
int DeviceActive(uint16_t dev);
/* The panel lists a unit only when the serial written here is nonzero, and shows it as "SN: "
   followed by the number in decimal. */
int GetUnitSerialNumber(uint16_t dev, uint16_t* serial);
int GetSoftwareVersion(uint16_t dev, uint16_t* version);

/* Status and head information */
int GetUnitStatus(uint16_t dev, uint16_t* head1, uint16_t* head2, uint16_t* head3, uint16_t* head4,
                  uint16_t* unitFlags);
/* Getters of this shape write one value through each of four separate head pointers, head 1 first,
   rather than taking an array with a count. */
int GetHeadHours(uint16_t dev, uint16_t* head1, uint16_t* head2, uint16_t* head3, uint16_t* head4);
int GetCalibrationTime(uint16_t dev, uint16_t* head1, uint16_t* head2, uint16_t* head3,
                       uint16_t* head4);
int GetHeadWaveLength(uint16_t dev, uint16_t* head1, uint16_t* head2, uint16_t* head3,
                      uint16_t* head4);
/* Temperatures come back as one unsigned byte per head, 0 to 255, the width the panel keeps them
   in. */
int ReturnTemperatureReading(uint16_t dev, uint8_t* head1, uint8_t* head2, uint8_t* head3,
                             uint8_t* head4);
int GetMaximumTemperatures(uint16_t dev, uint8_t* head1, uint8_t* head2, uint8_t* head3,
                           uint8_t* head4);
int GetExposureCount(uint16_t dev, uint16_t* counts, int count);
/* The panel sends back with SetScreen only a screen byte obtained from this call in the same
   connection. */
int GetScreen(uint16_t dev, uint8_t* screen);
int SetScreen(uint16_t dev, uint8_t screen);

/* Intensity */
int GetPercentageLevel(uint16_t dev, uint16_t* levels, int count);
/* Setters here take a non-const pointer to the caller's per-head array, so a const array has to be
   copied before it is passed. */
int SetPercentageLevel(uint16_t dev, uint16_t* levels, int count);
int GetPower(uint16_t dev, float* power, int count);
int SetPower(uint16_t dev, float* power, int count);
int GetIrradiance(uint16_t dev, float* irradiance, int count);
int SetIrradiance(uint16_t dev, float* irradiance, int count);
int GetMaxPower(uint16_t dev, float* maxPower, int count);
int GetMaxIrradiance(uint16_t dev, float* maxIrradiance, int count);
/* Minimum intensity is one byte per head, unlike the 16-bit percentage levels. */
int GetMinInt(uint16_t dev, uint8_t* minIntensity, int count);

/* Exposure */
int GetExposureTimes(uint16_t dev, uint16_t* times, int count);
int SetExposureTimes(uint16_t dev, uint16_t* times, int count);
/* The count mode is a single byte for the whole unit, not one per head. */
int GetCountMode(uint16_t dev, uint8_t* mode);
int SetCountMode(uint16_t dev, uint8_t mode);
int RunExposure(uint16_t dev, uint8_t* onOff, int count);

/* Calibration and alarms */
int PerformCalibration(uint16_t dev, uint8_t* heads, int count);
/* Unlike the other per-head arrays, this buffer must hold 6 bytes, with `count` giving its length. */
int GetCalibration(uint16_t dev, uint8_t* state, int count);
int ClearCalibration(uint16_t dev, uint8_t* heads, int count);
int ClearAlarm(uint16_t dev);

/* SD-card files */
int ZQOpenFile(uint16_t dev, const char* name);
/* The line lands in `buffer`, at most `size` bytes; fromLibraryText reads no further than `size`
   even when no terminator was written. */
int ReadFileLine(uint16_t dev, char* buffer, int size, uint32_t line);
/* The line count is 32-bit, the width the panel keeps as downloadedLineCount. */
int GetNumLinesInFile(uint16_t dev, uint32_t* lines);

/* Rampline rows: row 1 to 32 */
int GetRLRow(uint16_t dev, uint8_t row, uint8_t* head, uint16_t* expTime, float* intensity,
             uint16_t* dwell, uint8_t* source, uint8_t* repeat, uint8_t* calibration);
/* The row is a byte, valid from 1 to 32; each call carries one row's fields, so a full program
   takes 32 calls. */
int SetRLRow(uint16_t dev, uint8_t row, uint8_t head, uint16_t expTime, float intensity,
             uint16_t dwell, uint8_t source, uint8_t repeat, uint8_t calibration);

/* Unit settings */
int GetRTC(uint16_t dev, char* buffer, int size);
/* The clock text goes with an explicit length, while ZQOpenFile's name is only NUL-terminated. */
int SetRTC(uint16_t dev, const char* text, int length);
int GetPLCLogic(uint16_t dev, uint8_t* logic);
int SetPLCLogic(uint16_t dev, uint8_t logic);
/* The PLC delay is the one signed setting in the contract, a 16-bit integer. */
int GetPLCDelay(uint16_t dev, int16_t* delay);
int SetPLCDelay(uint16_t dev, int16_t delay);
int GetHeadAss(uint16_t dev, uint8_t* association);
int SetHeadAss(uint16_t dev, uint8_t association);
/* GetLanguage reads the language into a byte, whereas SetLanguage below takes only the device
   index. */
int GetLanguage(uint16_t dev, uint8_t* language);
int SaveSettings(uint16_t dev);

/* Required of every library, never called by the panel */
int UpdateData(uint16_t dev);
/* These are bound with the rest, so a library lacking any one of them fails to load with "Unable
   to load all DLL functions!". */
int SendIdentify(uint16_t dev);
int EnablePCShutterControl(uint16_t dev);
int GetUnitStatusext(uint16_t dev);
int GetIntensityLevel(uint16_t dev);
int CloseShutter(uint16_t dev);
int OpenShutter(uint16_t dev);
int LockFrontPanel(uint16_t dev);
int UnlockFrontPanel(uint16_t dev);
int DisableShutterControl(uint16_t dev);
int TurnCLFOff(uint16_t dev);
int TurnCLFOn(uint16_t dev);
int IncrementIrisSetting(uint16_t dev);
int DecrementIrisSetting(uint16_t dev);
int DisconnectPC(uint16_t dev);
int SetLanguage(uint16_t dev);

#ifdef __cplusplus
}
#endif

#endif /* ZQ700COMM_H */
